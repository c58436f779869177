// Prints where the client area of a visible top-level window whose title begins
// with the given text lies on the screen ("X Y"), so that a test can click a
// control at its place in the window whatever frame wine or Windows draws.
// Exits 1 when no such window is open.
#include <windows.h>

#include <cstdio>
#include <cstring>
#include <string>

namespace {

struct Search {
    const char* titleStart;
    HWND found = nullptr;
};

BOOL CALLBACK Visit(HWND window, LPARAM parameter) {
    auto* search = reinterpret_cast<Search*>(parameter);
    char title[256] = {};
    ::GetWindowTextA(window, title, sizeof title);
    if (::IsWindowVisible(window) && std::strncmp(title, search->titleStart, std::strlen(search->titleStart)) == 0) {
        search->found = window;
        return FALSE;
    }
    return TRUE;
}

}  // namespace

int main(int argc, char* argv[]) {
    if (argc != 2) {
        std::fprintf(stderr, "usage: client_origin TITLE-START\n");
        return 2;
    }
    Search search{argv[1]};
    ::EnumWindows(Visit, reinterpret_cast<LPARAM>(&search));
    if (!search.found) return 1;
    POINT origin{0, 0};
    ::ClientToScreen(search.found, &origin);
    std::printf("%ld %ld\n", origin.x, origin.y);
    return 0;
}
