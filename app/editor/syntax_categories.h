// The seven syntax colour categories: their colours and bold flags, the program-wide table and its
// form in the settings ("TextColor", "BGColor", "AutoTextColor", "AutoBGColor" and "Bold", one value
// per category named after it). Colours are COLORREF values, 0x00BBGGRR. Plain C++, no Qt.
#pragma once

#include <array>
#include <cstdint>
#include <string>

inline constexpr int kCommentCategory = 0;
inline constexpr int kStringCategory = 1;
inline constexpr int kKeywordCategory = 2;
inline constexpr int kClassCategory = 3;
inline constexpr int kFunctionCategory = 4;
inline constexpr int kPropertyCategory = 5;
inline constexpr int kConstantCategory = 6;
inline constexpr int kSyntaxCategoryCount = 7;

// One category's appearance.
struct SyntaxCategory {
  std::wstring name;              // also the value name in the settings and the options page's entry
  std::uint32_t textColor = 0;    // 0x00BBGGRR
  bool autoText = true;           // the editor's own text colour instead of textColor
  std::uint32_t backColor = 0xFFFFFF;
  bool autoBack = true;           // the editor's own background instead of backColor
  bool bold = false;

  bool operator==(const SyntaxCategory&) const = default;
};

using SyntaxCategories = std::array<SyntaxCategory, kSyntaxCategoryCount>;

// The categories as a fresh installation has them.
SyntaxCategories DefaultSyntaxCategories();

// The program-wide table, by category number; the defaults until LoadSyntaxColors runs.
extern SyntaxCategories g_syntaxCategories;

// Reads every category's five values from the settings, each with the table's current contents as
// default; any non-zero flag reads as set.
void LoadSyntaxColors();
// Copies the records over g_syntaxCategories and writes them to the settings.
void SaveSyntaxColors(const SyntaxCategories& categories);
