// The system's locale in the program's terms, and the save dialog's filter.
#include <gtest/gtest.h>

#include "shared_ui/qt_dialogs.h"
#include "system_locale/system_locale.h"

namespace qv {
namespace {

// In a Qt time format an unquoted t is the time zone. It goes together with the space beside it,
// at either end, while quoted text such as 'min' stays.
TEST(SystemLocaleTest, TheTimeZoneIsDroppedFromTheLongTimeFormat) {
    const std::pair<const char*, const char*> cases[] = {
        {"HH:mm:ss t", "HH:mm:ss"},
        {"h:mm:ss AP t", "h:mm:ss AP"},
        {"t HH:mm:ss", "HH:mm:ss"},
        {"HH 'h' mm 'min' ss 's' t", "HH 'h' mm 'min' ss 's'"},
        {"HH:mm:ss", "HH:mm:ss"},
    };
    for (const auto& [pattern, expected] : cases) EXPECT_EQ(WithoutTimeZone(pattern).toStdString(), expected) << pattern;
}

TEST(SystemLocaleTest, SeparatorAndFormatsComeFromTheLocale) {
    const Locale german = LocaleFrom(QLocale(QLocale::German, QLocale::Germany));
    EXPECT_EQ(german.decimalSeparator, ',');
    // Compared with what QLocale itself returns, because the pattern depends on the locale data of
    // the Qt in use.
    EXPECT_EQ(german.shortDateFormat, QLocale(QLocale::German).dateFormat(QLocale::ShortFormat).toStdString());
    EXPECT_EQ(german.longTimeFormat.find('t'), std::string::npos);
    EXPECT_EQ(LocaleFrom(QLocale(QLocale::English, QLocale::UnitedStates)).decimalSeparator, '.');
}

// The bars separate labels from patterns in turn. Semicolons between patterns become spaces, and
// the finished pairs are joined by two semicolons.
TEST(QtDialogsTest, FiltersBecomeFileDialogFilters) {
    EXPECT_EQ(FileDialogFilter("rtf|*.rtf|All files|*"), "rtf (*.rtf);;All files (*)");
    EXPECT_EQ(FileDialogFilter("Text|*.txt;*.dat"), "Text (*.txt *.dat)");
}

}  // namespace
}  // namespace qv
