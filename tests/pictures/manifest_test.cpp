// The checksum list SHA256SUMS of an output folder, and the check of a
// folder against it: as sha256sum(1) writes and reads it.
#include "pictures/manifest.h"

#include <gtest/gtest.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cstdlib>
#include <filesystem>
#include <fstream>

#include "common/bytes.h"
#include "common/file_errors.h"
#include "pictures/manifest_check.h"
#include "platform/sha256.h"
#include "support/planted_names.h"
#include "support/temp_folder.h"

namespace tovrex {
namespace {

namespace fs = std::filesystem;

// A file that cannot be opened reads as an empty string, just like an empty file. Do not use it on
// a FIFO: opening one this way waits for a writer.
std::string ReadAll(const std::string& path) {
  std::ifstream in(path, std::ios::binary);
  return std::string(std::istreambuf_iterator<char>(in), {});
}

class Manifest : public ::testing::Test {
 protected:
  std::string In(const std::string& name) const { return folder + "/" + name; }
  // A file of the folder and its entry.
  ManifestEntry Put(const std::string& path, const std::string& bytes) {
    // For a path without folders the parent is the output folder itself, which exists already, and
    // the call then does nothing.
    fs::create_directories(fs::path(In(path)).parent_path());
    // The unnamed stream is closed at the end of this statement, so the bytes are in the file
    // before the entry is used. A file already there is overwritten.
    std::ofstream(In(path), std::ios::binary) << bytes;
    // The digest comes from the bytes passed in, not from the file, so a test can change the file
    // later and the entry still tells the old content.
    return {Sha256Hex(bytes), path};
  }
  std::string List() const { return ReadAll(In(kManifestName)); }

  testing::TempFolder temp{"manifest"};
  // Initialised from temp, so it must stay declared after it.
  std::string folder = temp.String();
};

TEST(Sha256, IsTheKnownDigestInLowerCase) {
  EXPECT_EQ(Sha256Hex(""), "e3b0c44298fc1c149afbf4c8996fb92427ae41e4649b934ca495991b7852b855");
  EXPECT_EQ(Sha256Hex("abc"), "ba7816bf8f01cfea414140de5dae2223b00361a396177a9cb410ff61f20015ad");
  // Adding "a" and then "bc", once as text and once as bytes, must give the digest of "abc" added
  // whole.
  Sha256 parts;
  parts.Add(std::string_view("a"));
  const Bytes bc{'b', 'c'};
  parts.Add(bc);
  EXPECT_EQ(parts.Hex(), Sha256Hex("abc"));
  EXPECT_TRUE(IsSha256Hex(Sha256Hex("abc")));
  // 63 digits fail for their length; the 64 letters below have the right length but 'g' is no hex
  // digit.
  EXPECT_FALSE(IsSha256Hex(Sha256Hex("abc").substr(1)));
  EXPECT_FALSE(IsSha256Hex(std::string(64, 'g')));
}

TEST_F(Manifest, LinesAreAddedAsSha256sumWritesThem) {
  const ManifestEntry a = Put("75NE07K.jpg", "picture");
  const ManifestEntry b = Put("1997/05/19970523-140741.pmp", "camera file");
  ASSERT_TRUE(AddToManifest(folder, {a}));
  ASSERT_TRUE(AddToManifest(folder, {b}));
  EXPECT_EQ(List(), a.digest + "  75NE07K.jpg\n" + b.digest + "  1997/05/19970523-140741.pmp\n");
  // What the list has is not added again, nor is the list written.
  FileIdentity before;
  // The identity is taken before and after the second call: a list replaced by a new file, even
  // one with equal text, would not be the same file.
  ASSERT_TRUE(IdentityOf(In(kManifestName), before));
  ASSERT_TRUE(AddToManifest(folder, {a, b}));
  FileIdentity after;
  ASSERT_TRUE(IdentityOf(In(kManifestName), after));
  EXPECT_TRUE(after.SameFile(before));
  std::vector<ManifestEntry> read;
  ASSERT_TRUE(ReadManifest(folder, read));
  ASSERT_EQ(read.size(), 2u);
  EXPECT_EQ(read[1].path, b.path);
  EXPECT_EQ(read[1].digest, b.digest);
}

TEST_F(Manifest, Sha256sumChecksWhatItWrote) {
  if (std::system("command -v sha256sum >/dev/null 2>&1") != 0) {
    GTEST_SKIP() << "sha256sum is not installed";
  }
  ASSERT_TRUE(AddToManifest(
      folder, {Put("a b.jpg", "one"), Put("1997/05/c.pmp", "two"), Put("odd\\name.jpg", "three")}));
  // The paths in the list are relative to the output folder, hence the cd. With --strict a badly
  // formed line fails the check too, not only a wrong digest.
  const std::string check = "cd '" + folder + "' && sha256sum --quiet --strict -c SHA256SUMS";
  EXPECT_EQ(std::system(check.c_str()), 0) << List();
  // The counter-check: after one file changes, the same command must fail, which shows that the
  // success above came from comparing the files.
  std::ofstream(In("1997/05/c.pmp"), std::ios::binary) << "changed";
  EXPECT_NE(std::system((check + " 2>/dev/null >/dev/null").c_str()), 0);
}

// The old line of 75NE07K.jpg stood before that of other.jpg. It is dropped and the new one goes
// to the end, not into its place. The line without an LF gets one first, or the new entry would
// run on in the same line.
TEST_F(Manifest, TheUsersLinesStayAndALineOfTheSameNameIsReplaced) {
  const std::string own = "# my notes\nnot a checksum line\n";
  std::ofstream(In(kManifestName), std::ios::binary)
      << own << std::string(64, '0') << "  75NE07K.jpg\n"
      << std::string(64, '1') << " *other.jpg";  // no LF at its end
  const ManifestEntry a = Put("75NE07K.jpg", "a new picture of that name");
  ASSERT_TRUE(AddToManifest(folder, {a}));
  EXPECT_EQ(List(), own + std::string(64, '1') + " *other.jpg\n" + a.digest + "  75NE07K.jpg\n");
  int malformed = 0;
  std::vector<ManifestEntry> read;
  ASSERT_TRUE(ReadManifest(folder, read, &malformed));
  // The two lines of own text are the malformed ones: they are counted, not treated as a failure.
  // The '*' before other.jpg is a marker and not part of the path read.
  EXPECT_EQ(malformed, 2);
  ASSERT_EQ(read.size(), 2u);
  EXPECT_EQ(read[0].path, "other.jpg");
}

TEST_F(Manifest, ALinkOutOfTheFolderIsNeitherReadNorWrittenThrough) {
  testing::VictimFolder elsewhere;
  std::ofstream(elsewhere.Victim(), std::ios::binary) << "secret\n";
  ASSERT_EQ(::symlink(elsewhere.Victim().c_str(), In(kManifestName).c_str()), 0);
  const FileResult r = AddToManifest(folder, {Put("a.jpg", "x")});
  EXPECT_FALSE(r);
  // The reason is checked as well, so that a failure of some other kind does not pass for the
  // refusal of the link.
  EXPECT_EQ(r.failureNumber, FailNotOwnFile);
  EXPECT_EQ(ReadAll(elsewhere.Victim()), "secret\n");
  std::vector<ManifestEntry> read;
  EXPECT_EQ(ReadManifest(folder, read).failureNumber, FailNotOwnFile);
}

// Opening a FIFO normally blocks until its other end is opened, and nobody opens it here. A fault
// would therefore show as a test that never ends rather than as a failed expectation.
TEST_F(Manifest, APlantedFifoNeverHangs) {
  ASSERT_EQ(::mkfifo(In(kManifestName).c_str(), 0600), 0);
  EXPECT_FALSE(AddToManifest(folder, {Put("a.jpg", "x")}));
  std::vector<ManifestEntry> read;
  EXPECT_FALSE(ReadManifest(folder, read));
}

TEST_F(Manifest, TheCheckNamesChangedMissingAndUnlistedFiles) {
  ASSERT_TRUE(AddToManifest(folder, {Put("same.jpg", "one"), Put("1997/05/changed.pmp", "two"),
                                     Put("gone.jpg", "three"), Put("notes.txt", "four")}));
  fs::remove(In("gone.jpg"));
  // As long as the "two" it replaces, so the size gives nothing away and only the digest can tell.
  std::ofstream(In("1997/05/changed.pmp"), std::ios::binary) << "tWo";
  // The entries returned from here on are thrown away, so these files are in the folder but not in
  // the list. Only the first two are to be reported: the upper-case extension counts, while a text
  // file, a hidden folder and the skipped gallery do not.
  Put("1997/new.JPG", "five");
  Put("old/copy.pmp", "six");
  Put("readme.txt", "not a picture");
  Put(".hidden/x.jpg", "hidden");
  Put("gallery/thumbs/t.jpg", "a thumbnail");
  // The function names folders to leave out; skipping gallery also leaves out the thumbs folder
  // inside it.
  const ManifestCheck check =
      CheckManifest(folder, [](const std::string& f) { return f == "gallery"; });
  ASSERT_TRUE(check.read) << check.read.detail;
  // notes.txt is compared because it is listed, although an unlisted text file is ignored. It
  // comes first here although same.jpg was added before it.
  EXPECT_EQ(check.same, (std::vector<std::string>{"notes.txt", "same.jpg"}));
  EXPECT_EQ(check.changed, std::vector<std::string>{"1997/05/changed.pmp"});
  EXPECT_EQ(check.missing, std::vector<std::string>{"gone.jpg"});
  EXPECT_EQ(check.unlisted, (std::vector<std::string>{"1997/new.JPG", "old/copy.pmp"}));
  EXPECT_TRUE(check.Differs());
}

TEST_F(Manifest, AFolderAsListedDiffersInNothing) {
  ASSERT_TRUE(AddToManifest(folder, {Put("a.jpg", "one"), Put("2024/b.pmp", "two")}));
  const ManifestCheck check = CheckManifest(folder);
  EXPECT_FALSE(check.Differs());
  EXPECT_EQ(check.same.size(), 2u);
  EXPECT_EQ(check.malformed, 0);
}

TEST_F(Manifest, AListedLinkOrFifoCountsAsMissingAndIsNotFollowed) {
  testing::VictimFolder elsewhere;
  std::ofstream(elsewhere.Victim(), std::ios::binary) << "one";
  ASSERT_EQ(::symlink(elsewhere.Victim().c_str(), In("a.jpg").c_str()), 0);
  ASSERT_EQ(::mkfifo(In("b.jpg").c_str(), 0600), 0);
  // These are the digests that following the link and reading an empty FIFO would give. If either
  // were read, it would turn up under same instead of missing.
  std::ofstream(In(kManifestName), std::ios::binary) << Sha256Hex("one") << "  a.jpg\n"
                                                     << Sha256Hex("") << "  b.jpg\n";
  const ManifestCheck check = CheckManifest(folder);
  EXPECT_EQ(check.missing, (std::vector<std::string>{"a.jpg", "b.jpg"}));
  EXPECT_TRUE(check.same.empty());
}

TEST_F(Manifest, AFolderWithoutAListSaysSo) {
  const ManifestCheck check = CheckManifest(folder);
  EXPECT_FALSE(check.read);
  // No list at all can be told apart from a list that is there but cannot be read.
  EXPECT_TRUE(IsMissingFile(check.read));
}

}  // namespace
}  // namespace tovrex
