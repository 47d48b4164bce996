#include "photoindex/index_search.h"

#include <gtest/gtest.h>
#include <sys/stat.h>

#include <string>

#include "common/file_errors.h"
#include "photoindex/index_lines.h"
#include "photoindex/index_test_support.h"
#include "support/temp_folder.h"

namespace tovrex {
namespace {

using test::WriteAll;

const std::string kLine = IndexEntryLine("75NE07K.jpg", test::PictureInfo());

bool Listed(const std::string& page) {
  testing::TempFolder folder{"index"};
  WriteAll(folder / kIndexPageName, page);
  bool listed = false;
  EXPECT_TRUE(IndexListsLine(folder.String(), kLine, listed));
  return listed;
}

TEST(IndexSearch, FindsTheLineOnlyAsAWholeLine) {
  const std::string body = "<HTML>\r\n<BODY>\r\n";
  EXPECT_TRUE(Listed(kLine));
  EXPECT_TRUE(Listed(kLine + "\r\n"));
  EXPECT_TRUE(Listed(body + kLine + "\r\n</BODY>\r\n"));
  EXPECT_TRUE(Listed(body + kLine + "\n</BODY>\n"));
  EXPECT_TRUE(Listed("<BODY>\r" + kLine + "\r</BODY>"));
  EXPECT_TRUE(Listed(body + "x" + kLine + "\r\n" + kLine + "\r\n"));
  EXPECT_FALSE(Listed(""));
  EXPECT_FALSE(Listed(body + "</BODY>\r\n"));
  EXPECT_FALSE(Listed(body + " " + kLine + "\r\n"));
  EXPECT_FALSE(Listed(body + kLine + " \r\n"));
  EXPECT_FALSE(Listed(body + kLine.substr(0, kLine.size() - 1) + "\r\n"));
  EXPECT_FALSE(Listed(kLine.substr(1)));
}

TEST(IndexSearch, FindsTheLineAcrossTheReadsOfALargePage) {
  // The reads are 64 KiB: the line straddles the first boundary in every
  // way, and sits at the very end of a page without a line break.
  for (std::size_t before = 65536 - kLine.size() - 2; before <= 65536 + 1; ++before) {
    std::string page(before - 2, 'x');
    page += "\r\n";
    EXPECT_TRUE(Listed(page + kLine + "\r\n<P>after</P>\r\n")) << before;
    EXPECT_TRUE(Listed(page + kLine)) << before;
    EXPECT_FALSE(Listed(page + kLine + "x")) << before;
    EXPECT_FALSE(Listed(page.substr(0, page.size() - 2) + "y" + kLine + "\r\n")) << before;
  }
}

TEST(IndexSearch, AFolderWithoutAPageListsNothingAndAnUnreadablePageFails) {
  testing::TempFolder folder{"index"};
  bool listed = true;
  EXPECT_TRUE(IndexListsLine(folder.String(), kLine, listed));
  EXPECT_FALSE(listed);
  ASSERT_EQ(::mkdir((folder / kIndexPageName).c_str(), 0755), 0);
  const FileResult r = IndexListsLine(folder.String(), kLine, listed);
  EXPECT_EQ(r.failureNumber, FailBadFileMode);
  EXPECT_FALSE(listed);
}

}  // namespace
}  // namespace tovrex
