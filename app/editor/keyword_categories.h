// The fixed vocabulary that syntax colouring knows: each look-up key of the scanner with the
// number of its colour category. Keys compare exactly (case matters).
#pragma once

#include <string>
#include <unordered_map>

using KeywordCategories = std::unordered_map<std::wstring, int>;

// The program-wide map, empty until FillKeywordCategories runs.
extern KeywordCategories g_keywordCategories;

// Fills g_keywordCategories with the 215 keys of the seven categories; a second call changes nothing.
void FillKeywordCategories();
