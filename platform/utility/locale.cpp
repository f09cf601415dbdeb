/*
 * Maps a locale name such as zh_TW.UTF-8 to a language code: Chinese names get their code from a
 * territory table, and every other name gets the English code. ReadInstallLanguage takes the first
 * non-empty of LC_ALL, LC_MESSAGES and LANG and maps it the same way.
 */
#include "platform/utility.h"

#include <strings.h>

#include <cstdlib>
#include <cstring>
#include <string_view>

namespace {

struct Territory {
    const char* name;
    const char* code;
};

// Chinese locales by territory; every other locale counts as English (United States).
constexpr Territory chineseTerritories[] = {
    {"CN", "0804"}, {"SG", "0804"}, {"TW", "0404"}, {"HK", "0C04"}, {"MO", "0C04"},
};
constexpr const char* englishCode = "0409";

bool equalsIgnoringCase(std::string_view a, const char* b)
{
    return a.size() == std::strlen(b) && strncasecmp(a.data(), b, a.size()) == 0;
}

}  // namespace

const char* LocaleInstallLanguage(const char* localeName)
{
    if (!localeName) return englishCode;
    // language[_territory][.encoding][@modifier]
    std::string_view name = localeName;
    // Drops the encoding and the modifier, so "zh_HK.UTF-8@x" becomes "zh_HK"; when neither is
    // present, npos keeps the whole name.
    name = name.substr(0, name.find_first_of(".@"));
    size_t underscore = name.find('_');
    // A bare "zh" with no territory counts as English.
    if (underscore == std::string_view::npos || !equalsIgnoringCase(name.substr(0, underscore), "zh"))
        return englishCode;
    std::string_view territory = name.substr(underscore + 1);
    for (const Territory& t : chineseTerritories)
        if (equalsIgnoringCase(territory, t.name)) return t.code;
    return englishCode;
}

const char* ReadInstallLanguage()
{
    // LC_ALL overrides the other two, and an empty variable is skipped as if it were unset.
    for (const char* variable : {"LC_ALL", "LC_MESSAGES", "LANG"}) {
        const char* value = std::getenv(variable);
        if (value && *value) return LocaleInstallLanguage(value);
    }
    return englishCode;
}
