#pragma once
// Bytes from files and from the camera put into an HTML page: every one of
// & < > " ' escaped, so that no name or record text can open a tag or leave
// an attribute, and the page stays valid UTF-8 whatever the bytes were.

#include <string>
#include <string_view>

namespace tovrex {

// Text for an element or a quoted attribute. Valid UTF-8 is kept; any other
// byte stands for its Latin-1 character; control characters (and the C1
// range of Latin-1) become U+FFFD.
std::string HtmlText(std::string_view bytes);

// A relative path ("2024/a b.jpg") as the path of a URL: every byte but
// letters, digits, "-", ".", "_", "~" and "/" written as %XX, so the link
// reaches the file whatever its name holds, and needs no escaping in HTML.
std::string UrlPath(std::string_view path);

}  // namespace tovrex
