// The window program file as Explorer sees it: the icon every window of the
// program shows (Qt takes IDI_ICON1 for its windows) and the version details.
#include <gtest/gtest.h>

#include <windows.h>

#include <string>
#include <vector>

#include "platform/build_info.h"

namespace qv {
namespace {

// Opens the built program as a plain file and inspects its resources without running it. One test
// loads the icon in four sizes, the other reads the version block and compares it, through
// VersionValue, with fixed names and with the version and revision compiled into the test. The
// path is set by the build.
const char* const kProgram = QV_PROGRAM_PATH;

// Returns an empty string for a missing or empty entry, so a failed comparison shows what was
// expected. The block name in the key must match the one in the program's resource, or no entry is
// found.
std::string VersionValue(const std::vector<char>& info, const char* name) {
    char* value = nullptr;
    UINT length = 0;
    const std::string key = std::string("\\StringFileInfo\\040904B0\\") + name;
    if (!::VerQueryValueA(info.data(), key.c_str(), reinterpret_cast<void**>(&value), &length) || length == 0)
        return std::string();
    // The found pointer leads into info; copying makes the result independent of that buffer.
    return std::string(value);
}

TEST(Win32ProgramResources, TheProgramCarriesItsIconInEverySizeExplorerAsksFor) {
    const HMODULE program = ::LoadLibraryExA(kProgram, nullptr, LOAD_LIBRARY_AS_DATAFILE | LOAD_LIBRARY_AS_IMAGE_RESOURCE);
    ASSERT_NE(program, nullptr) << kProgram;
    for (int size : {16, 32, 48, 256}) {
        const HANDLE icon = ::LoadImageA(program, "IDI_ICON1", IMAGE_ICON, size, size, 0);
        ASSERT_NE(icon, nullptr) << size;
        ICONINFO info{};
        // GetIconInfo creates two new bitmaps that belong to the caller, hence the two
        // DeleteObject calls besides DestroyIcon.
        ASSERT_TRUE(::GetIconInfo(static_cast<HICON>(icon), &info));
        BITMAP bitmap{};
        ::GetObjectA(info.hbmColor, sizeof bitmap, &bitmap);
        EXPECT_EQ(bitmap.bmWidth, size);
        ::DeleteObject(info.hbmColor);
        ::DeleteObject(info.hbmMask);
        ::DestroyIcon(static_cast<HICON>(icon));
    }
    ::FreeLibrary(program);
}

TEST(Win32ProgramResources, TheVersionDetailsNameTheProductVersionRevisionAndLicence) {
    DWORD ignored = 0;
    const DWORD size = ::GetFileVersionInfoSizeA(kProgram, &ignored);
    ASSERT_GT(size, 0u) << "no version resource in " << kProgram;
    std::vector<char> info(size);
    ASSERT_TRUE(::GetFileVersionInfoA(kProgram, 0, size, info.data()));
    EXPECT_EQ(VersionValue(info, "ProductName"), "Quorvantidel");
    EXPECT_EQ(VersionValue(info, "OriginalFilename"), "quorvantidel.exe");
    EXPECT_EQ(VersionValue(info, "ProductVersion"), BuildVersion());
    EXPECT_EQ(VersionValue(info, "Revision"), BuildRevision());
    EXPECT_EQ(VersionValue(info, "LegalCopyright"), std::string("Licence ") + kLicenceId + " (GNU GPL version 3 or later)");
}

}  // namespace
}  // namespace qv
