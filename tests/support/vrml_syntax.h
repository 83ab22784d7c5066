// A small strict check of the VRML 2.0 worlds the program writes: the header, balanced braces and
// brackets outside strings, node types from the set the writer may use, and ROUTEs that name
// DEF'd nodes only. Returns the first fault found, empty when there is none.
#pragma once

#include <set>
#include <sstream>
#include <string>
#include <vector>

inline std::string CheckVrmlSyntax(const std::string& text) {
  static const std::set<std::string> kNodes = {
      "WorldInfo", "Background", "PointLight", "SpotLight", "DirectionalLight", "Transform", "Group", "Shape",
      "Box", "Sphere", "Cylinder", "IndexedFaceSet", "IndexedLineSet", "Coordinate", "Normal",
      "TextureCoordinate", "Appearance", "Material", "ImageTexture", "TouchSensor", "TimeSensor",
      "OrientationInterpolator", "PositionInterpolator", "CoordinateInterpolator"};
  if (text.rfind("#VRML V2.0 utf8\n", 0) != 0) return "no VRML 2.0 header";
  // Words outside strings and comments, with the braces and brackets as words of their own.
  std::vector<std::string> words;
  std::string word;
  std::string stack;
  bool inString = false;
  const auto flush = [&] {
    if (!word.empty()) words.push_back(word);
    word.clear();
  };
  for (std::size_t i = text.find('\n'); i < text.size(); ++i) {
    const char c = text[i];
    if (inString) {
      if (c == '\\') {
        ++i;
      } else if (c == '"') {
        inString = false;
      }
      continue;
    }
    if (c == '"') {
      flush();
      inString = true;
    } else if (c == '{' || c == '[') {
      flush();
      stack += c;
      words.emplace_back(1, c);
    } else if (c == '}' || c == ']') {
      flush();
      if (stack.empty() || stack.back() != (c == '}' ? '{' : '[')) return std::string("unbalanced '") + c + "'";
      stack.pop_back();
      words.emplace_back(1, c);
    } else if (c == ' ' || c == '\t' || c == '\n' || c == ',') {
      flush();
    } else {
      word += c;
    }
  }
  flush();
  if (inString) return "unterminated string";
  if (!stack.empty()) return "unclosed '" + stack + "'";
  // A word before '{' names a node type (field names of SF nodes come before the type).
  std::set<std::string> defined;
  for (std::size_t i = 0; i < words.size(); ++i) {
    if (words[i] == "{" && i > 0 && !kNodes.count(words[i - 1])) return "unknown node type " + words[i - 1];
    if (words[i] == "DEF" && i + 1 < words.size()) defined.insert(words[i + 1]);
  }
  for (std::size_t i = 0; i < words.size(); ++i) {
    if (words[i] != "ROUTE") continue;
    if (i + 3 >= words.size() || words[i + 2] != "TO") return "malformed ROUTE";
    for (const std::string& end : {words[i + 1], words[i + 3]}) {
      const std::string node = end.substr(0, end.find('.'));
      if (end.find('.') == std::string::npos || !defined.count(node)) return "ROUTE to an undefined node " + end;
    }
  }
  return "";
}
