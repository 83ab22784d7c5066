/*
 * Holds the program's syntax colours in g_syntaxCategories and keeps them in the settings. The
 * table starts with built-in defaults; LoadSyntaxColors lays stored values over it, and
 * SaveSyntaxColors replaces it and writes every entry back. Both address a setting by its key and
 * the category's name, so renaming a category cuts it off from its stored colours.
 */
#include "app/editor/syntax_categories.h"

#include "platform/settings/settings.h"
#include "platform/text/utf8.h"

namespace {

SyntaxCategory Coloured(const wchar_t* name, std::uint32_t textColor, bool bold = false) {
  return {name, textColor, false, 0xFFFFFF, true, bold};
}

// The text colour 0 is only a stored value here: the automatic flag after it is set, as it is for
// the white background.
SyntaxCategory Plain(const wchar_t* name, bool bold) { return {name, 0, true, 0xFFFFFF, true, bold}; }

}  // namespace

SyntaxCategories DefaultSyntaxCategories() {
  SyntaxCategory string = Plain(L"string", false);
  // Red is the low byte, so 0x00FFFF is full red and green.
  string.backColor = 0x00FFFF;  // yellow
  string.autoBack = false;
  return {Coloured(L"comment", 0x008000),    string,
          Plain(L"keyword", true),           Coloured(L"class", 0x0000FF),
          Coloured(L"function", 0xFF0000),   Coloured(L"property", 0xFF0000),
          Coloured(L"constant", 0x808080, true)};
}

SyntaxCategories g_syntaxCategories = DefaultSyntaxCategories();

void LoadSyntaxColors() {
  using namespace platform;
  for (SyntaxCategory& category : g_syntaxCategories) {
    const std::string name = WideToUtf8(category.name);
    // The present value goes along as the fallback, and a stored number other than 0 counts as
    // true.
    const auto readFlag = [&](std::string_view key, bool current) {
      return ReadSettingDword(key, name, current ? 1 : 0) != 0;
    };
    category.textColor = static_cast<std::uint32_t>(
        ReadSettingDword(kTextColorKey, name, static_cast<int>(category.textColor)));
    category.backColor = static_cast<std::uint32_t>(
        ReadSettingDword(kBGColorKey, name, static_cast<int>(category.backColor)));
    category.autoText = readFlag(kAutoTextColorKey, category.autoText);
    category.autoBack = readFlag(kAutoBGColorKey, category.autoBack);
    category.bold = readFlag(kBoldKey, category.bold);
  }
}

void SaveSyntaxColors(const SyntaxCategories& categories) {
  using namespace platform;
  // The table changes before anything is written; a view takes up the new colours when its
  // RecolourAll runs.
  g_syntaxCategories = categories;
  for (const SyntaxCategory& category : g_syntaxCategories) {
    const std::string name = WideToUtf8(category.name);
    WriteSettingDword(kTextColorKey, name, static_cast<int>(category.textColor));
    WriteSettingDword(kBGColorKey, name, static_cast<int>(category.backColor));
    WriteSettingDword(kAutoTextColorKey, name, category.autoText ? 1 : 0);
    WriteSettingDword(kAutoBGColorKey, name, category.autoBack ? 1 : 0);
    WriteSettingDword(kBoldKey, name, category.bold ? 1 : 0);
  }
}
