// AutoProfileStore.h - the automatic profile rules in Keytune's settings
// file, section [AutoProfiles]:
//
//   Enabled=1
//   Default=none            (or a profile, 0..2)
//   Rule1=2|steam_app_570|Dota 2
//   Rule2=1|org.kde.krita
//
// A rule is "profile|application|title part" (the title part may be absent
// and may itself hold '|'). Rules apply in the order of their numbers.
#pragma once

#include <functional>
#include <string>
#include <vector>

#include "autoprofile/AutoProfileRules.h"

namespace autoprofile {

struct LoadedRules {
    Rules rules;
    // Entries that could not be read ("Rule3=9|x"): skipped, to be said once.
    std::vector<std::string> skipped;
};

// A missing file or section gives the rules switched off and empty.
LoadedRules LoadRules(const std::string& settingsFile);

// Replaces the section in one atomic write; false when the file could not be
// written or a rule cannot be stored (an application ValidApplication refuses,
// a profile outside 0..2, a line break in a title).
bool SaveRules(const std::string& settingsFile, const Rules& rules);

// Reads the rules, lets `edit` change them and writes them back, all under
// the settings file's lock, so that keytune-cli and Keytune editing at once
// keep each other's changes. False when `edit` refuses (returns false), the
// result cannot be stored, or the file could not be written.
bool EditRules(const std::string& settingsFile, const std::function<bool(Rules&)>& edit);

}  // namespace autoprofile
