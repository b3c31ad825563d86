// The page's own style and script, written into every page. The page's
// content security policy names their SHA-256 hashes, so that nothing
// else can run or style the page, whatever a trace text holds: after a
// change to either, the browser test names the new hash.
#pragma once

namespace qxtrace {

extern const char kPageStyle[];
extern const char kPageStyleHash[];  // "sha256-..." of kPageStyle
extern const char kPageScript[];
extern const char kPageScriptHash[];  // "sha256-..." of kPageScript

}  // namespace qxtrace
