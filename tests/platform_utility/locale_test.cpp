/*
 * Checks two things. LocaleInstallLanguage must turn each locale name into the four-character code
 * expected for it. ReadInstallLanguage must take its locale from LC_ALL, then LC_MESSAGES, then
 * LANG, skipping any that is unset or empty. EnvironmentVariable sets each variable for one case
 * and puts the old value back afterwards, so no case sees another's settings.
 */
#include "platform/utility.h"

#include <gtest/gtest.h>

#include <cstdlib>
#include <string>

namespace {

// The cases show the rules: the code depends on the region after "zh_" being exactly two letters,
// in either case; anything after "." or "@" does not change it; and "zh", "zh_", "zh_CNX",
// "en_CN", "C", empty and null all give the same code as "en_US".
TEST(InstallLanguage, LocaleNamesMapToLanguageCodes)
{
    struct Case {
        const char* locale;
        const char* code;
    };
    const Case cases[] = {
        {"zh_CN.UTF-8", "0804"}, {"zh_CN.GB18030", "0804"}, {"zh_SG", "0804"},    {"zh_TW.Big5", "0404"},
        {"zh_TW.UTF-8@x", "0404"}, {"zh_HK.UTF-8", "0C04"}, {"zh_MO", "0C04"},    {"zh_cn.utf8", "0804"},
        {"en_US.UTF-8", "0409"}, {"de_DE", "0409"},         {"ja_JP", "0409"},    {"C", "0409"},
        {"POSIX", "0409"},       {"C.UTF-8", "0409"},       {"zh", "0409"},       {"zh_", "0409"},
        {"zh_CNX", "0409"},      {"en_CN", "0409"},         {"", "0409"},         {nullptr, "0409"},
    };
    for (const Case& c : cases)
        EXPECT_STREQ(LocaleInstallLanguage(c.locale), c.code) << (c.locale ? c.locale : "(null)");
}

// Sets or clears one environment variable for the life of the object.
class EnvironmentVariable {
public:
    // Saves any existing value before changing it, so the destructor can restore it; a null value
    // unsets the variable instead of setting it.
    EnvironmentVariable(const char* name, const char* value) : name_(name)
    {
        if (const char* old = std::getenv(name)) saved_ = old, hadValue_ = true;
        if (value)
            setenv(name, value, 1);
        else
            unsetenv(name);
    }
    ~EnvironmentVariable()
    {
        if (hadValue_)
            setenv(name_, saved_.c_str(), 1);
        else
            unsetenv(name_);
    }

private:
    // Only the caller's pointer is kept, so the name must outlive the object; the test passes
    // string literals.
    const char* name_;
    std::string saved_;
    bool hadValue_ = false;
};

TEST(InstallLanguage, MessageLocaleComesFromTheFirstVariableThatIsSet)
{
    struct Case {
        const char* all;
        const char* messages;
        const char* lang;
        const char* code;
    };
    const Case cases[] = {
        {"zh_TW.UTF-8", "zh_CN.UTF-8", "zh_HK.UTF-8", "0404"},
        {nullptr, "zh_CN.UTF-8", "zh_HK.UTF-8", "0804"},
        {"", "", "zh_HK.UTF-8", "0C04"},
        {nullptr, nullptr, nullptr, "0409"},
        {"en_US.UTF-8", nullptr, "zh_CN.UTF-8", "0409"},
    };
    for (const Case& c : cases) {
        // The three guards are destroyed at the end of each iteration, so every case starts from
        // the environment the test began with.
        EnvironmentVariable all("LC_ALL", c.all), messages("LC_MESSAGES", c.messages), lang("LANG", c.lang);
        EXPECT_STREQ(ReadInstallLanguage(), c.code)
            << (c.all ? c.all : "-") << " " << (c.messages ? c.messages : "-") << " " << (c.lang ? c.lang : "-");
    }
}

}  // namespace
