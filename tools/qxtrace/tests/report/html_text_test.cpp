// Trace texts on the page: markup characters become references, and what
// is not text (control and bidirectional formatting characters, broken
// UTF-8) becomes U+FFFD.
#include "report/html_text.h"

#include <gtest/gtest.h>

namespace qxtrace {
namespace {

TEST(HtmlText, EscapesMarkupAndReplacesWhatIsNotText) {
  struct Case {
    std::string text;
    std::string escaped;
  };
  const std::vector<Case> cases = {
      {"</script><img src=x onerror=\"a('b')\">",
       "&lt;/script&gt;&lt;img src=x onerror=&quot;a(&#39;b&#39;)&quot;&gt;"},
      {"a & b", "a &amp; b"},
      {"one\r\ntwo\nthree\tfour", "one\ntwo\nthree\tfour"},
      {std::string("nul\0cr\rdel\x7f", 11),
       "nul\xEF\xBF\xBD"
       "cr\xEF\xBF\xBD"
       "del\xEF\xBF\xBD"},
      {"caf\xC3\xA9 \xE2\x82\xAC \xF0\x9F\x98\x80", "caf\xC3\xA9 \xE2\x82\xAC \xF0\x9F\x98\x80"},
      // A lone continuation byte, a cut sequence (one U+FFFD), an overlong
      // form, a surrogate.
      {"\x80 \xE2\x82 \xC0\xAF \xED\xA0\x80",
       "\xEF\xBF\xBD \xEF\xBF\xBD \xEF\xBF\xBD\xEF\xBF\xBD "
       "\xEF\xBF\xBD\xEF\xBF\xBD\xEF\xBF\xBD"},
      // The 8-bit CSI, a right-to-left override and a left-to-right isolate
      // would act on the page's own text.
      {"a\xC2\x9B"
       "b\xE2\x80\xAE"
       "c\xE2\x81\xA6"
       "d",
       "a\xEF\xBF\xBD"
       "b\xEF\xBF\xBD"
       "c\xEF\xBF\xBD"
       "d"},
  };
  for (const Case& c : cases) EXPECT_EQ(Escaped(c.text), c.escaped) << c.text;
}

}  // namespace
}  // namespace qxtrace
