/*
 * Runs HtmlEditRequestFilter::Allowed over a table of addresses and expected verdicts: the
 * editor's qrc page, a data: picture and about:blank pass, while network, file, blob and
 * scheme-less addresses are refused.
 */
#include "controls/HtmlEditRequestFilter.h"

#include <QUrl>
#include <gtest/gtest.h>

namespace ky {
namespace {

TEST(HtmlEditRequestFilter, OnlyTheEditorsOwnResourcesAndInlineDataMayLoad) {
  const std::vector<std::pair<const char*, bool>> cases{
      {"qrc:/htmledit/editor.html", true},
      {"data:image/png;base64,iVBORw0KGgo=", true},
      {"about:blank", true},
      {"http://127.0.0.1:8080/pic.png", false},
      {"https://pictures.example.com/a.jpg", false},
      {"HTTP://EXAMPLE.COM/", false},
      {"file:///etc/passwd", false},
      {"ftp://example.com/x", false},
      {"ws://127.0.0.1/socket", false},
      {"blob:qrc:/abc", false},
      {"//example.com/protocol-relative", false},
  };
  // The address goes into the failure message, since one expectation serves every row.
  for (const auto& [url, allowed] : cases) EXPECT_EQ(HtmlEditRequestFilter::Allowed(QUrl(url)), allowed) << url;
}

}  // namespace
}  // namespace ky
