// The program's user settings. The Windows program kept them in the registry under
// HKEY_CURRENT_USER\software\TW\ORK; here they are an INI file of QSettings (organisation "TW",
// application "ORK") in the user's XDG configuration folder, with the same sub-key and value
// names. Every read falls back to its default and a write that fails is skipped: no settings error
// ever reaches the user. Called on the user-interface thread only; nothing is cached here.
#pragma once

#include <optional>
#include <string>
#include <string_view>

#include "platform/settings/log_font.h"

namespace platform {

// --- Sub-keys and value names ------------------------------------------------------------------

inline constexpr std::string_view kEditKey = "Edit";              // values "Font", "TabStop"
inline constexpr std::string_view kFontValue = "Font";
inline constexpr std::string_view kTabStopValue = "TabStop";
inline constexpr std::string_view kTextColorKey = "TextColor";    // one value per syntax category
inline constexpr std::string_view kBGColorKey = "BGColor";
inline constexpr std::string_view kAutoTextColorKey = "AutoTextColor";
inline constexpr std::string_view kAutoBGColorKey = "AutoBGColor";
inline constexpr std::string_view kBoldKey = "Bold";
inline constexpr std::string_view kRebarsKey = "rebars";          // value "RenderView"
inline constexpr std::string_view kRenderViewValue = "RenderView";
inline constexpr std::string_view kFirstOpenKey = "FirstOpen";    // value "Version"
inline constexpr std::string_view kVersionValue = "Version";
inline constexpr std::string_view kWndStateKey = "WndState1";     // the window and docking state
inline constexpr std::string_view kRecentDocumentsKey = "mru/Recent Document List";
inline constexpr std::string_view kDocumentCountValue = "DocumentCount";  // then "Document1".."DocumentN"

// The tab size of the editors when none is stored.
inline constexpr int kDefaultTabSize = 4;

// --- Reading ------------------------------------------------------------------------------------

// The text value; "" when it is missing.
std::wstring ReadSettingString(std::string_view subKey, std::string_view valueName);
// The 32-bit value; the default when it is missing or is no number that fits 32 bits.
int ReadSettingDword(std::string_view subKey, std::string_view valueName, int defaultValue);
// The binary value; nothing when it is missing.
std::optional<std::string> ReadSettingBinary(std::string_view subKey, std::string_view valueName);
// "Edit"/"Font"; nothing when it is missing or longer than 92 bytes.
std::optional<LogFont> ReadEditorFont();

// --- Writing ------------------------------------------------------------------------------------

void WriteSettingString(std::string_view subKey, std::string_view valueName, std::wstring_view text);
void WriteSettingDword(std::string_view subKey, std::string_view valueName, int value);
void WriteSettingBinary(std::string_view subKey, std::string_view valueName, std::string_view bytes);
// Removes a value, or with an empty value name the whole sub-key.
void RemoveSetting(std::string_view subKey, std::string_view valueName = {});
// Writes the stored settings to disk now (they are also written when the program ends).
void SyncSettings();

// The file the settings live in (for the documentation and the tests).
std::string SettingsFilePath();

}  // namespace platform
