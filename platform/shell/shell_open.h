// platform shell: opening a web address in the user's browser
#pragma once

namespace plat {

// Whether the address is one the browser may be asked to open: it starts with "http://" or
// "https://" (letter case aside) and holds no control character or blank.
bool shell_url_allowed(const char* address);

// Hands an allowed address to "xdg-open" as its one argument (no shell sees it) and
// returns without waiting; the helper is reaped at once, so no finished child stays
// behind. False, with nothing started, for an address that is not allowed or when no
// process can be started.
bool shell_open_url(const char* address);

}  // namespace plat
