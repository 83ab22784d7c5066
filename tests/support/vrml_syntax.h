// A small strict check of the VRML 2.0 worlds the program writes: the header, balanced braces and
// brackets outside strings, no empty entry in a list, node types from the set the writer may use,
// USE and ROUTE naming DEF'd nodes only, and interpolators whose key values match their keys: one
// vector or rotation per key, and for a CoordinateInterpolator one point per key and per point of
// the Coordinate node it moves. Returns the first fault found, empty when there is none.
#pragma once

#include <cstddef>
#include <map>
#include <set>
#include <sstream>
#include <string>
#include <vector>

namespace vrml_syntax {

// A DEF'd node: its type and the positions of its braces among the words.
struct DefinedNode {
  std::string type;
  std::size_t open = 0;
  std::size_t close = 0;
};

// The words outside strings and comments, with the braces and brackets as words of their own; a
// fault of the text's shape instead when there is one.
inline std::string SplitWords(const std::string& text, std::vector<std::string>& words) {
  std::string word;
  std::string stack;
  bool inString = false;
  // The last brace, bracket or comma seen outside a word: a comma right after '[' or another comma,
  // or right before ']', leaves an empty entry in a list.
  char lastMark = 0;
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
      lastMark = 0;
    } else if (c == '{' || c == '[') {
      flush();
      stack += c;
      words.emplace_back(1, c);
      lastMark = c;
    } else if (c == '}' || c == ']') {
      flush();
      if (stack.empty() || stack.back() != (c == '}' ? '{' : '[')) return std::string("unbalanced '") + c + "'";
      if (c == ']' && lastMark == ',') return "empty list entry";
      stack.pop_back();
      words.emplace_back(1, c);
      lastMark = c;
    } else if (c == ',') {
      flush();
      if (!stack.empty() && stack.back() == '[' && (lastMark == '[' || lastMark == ',')) return "empty list entry";
      lastMark = c;
    } else if (c == ' ' || c == '\t' || c == '\n') {
      flush();
    } else {
      word += c;
      lastMark = 0;
    }
  }
  flush();
  if (inString) return "unterminated string";
  if (!stack.empty()) return "unclosed '" + stack + "'";
  return "";
}

// The position of the brace or bracket that closes the one at `open`.
inline std::size_t Closing(const std::vector<std::string>& words, std::size_t open) {
  int depth = 0;
  for (std::size_t i = open; i < words.size(); ++i) {
    if (words[i] == "{" || words[i] == "[") ++depth;
    if ((words[i] == "}" || words[i] == "]") && --depth == 0) return i;
  }
  return words.size();
}

// The number of words in the list of a field written directly in the node; -1 without the field.
inline long ListSize(const std::vector<std::string>& words, const DefinedNode& node, const std::string& field) {
  for (std::size_t i = node.open + 1; i + 1 < node.close; ++i) {
    if (words[i] == "{" || words[i] == "[") {
      const std::size_t end = Closing(words, i);
      if (words[i] == "[" && words[i - 1] == field) return static_cast<long>(end - i - 1);
      i = end;
    }
  }
  return -1;
}

// The interpolator's key values against its keys; for coordinates, against the points of the
// Coordinate node it is routed to (none: 0 points).
inline std::string CheckInterpolator(const std::vector<std::string>& words, const std::string& name,
                                     const DefinedNode& node, long points) {
  const long keys = ListSize(words, node, "key");
  const long values = ListSize(words, node, "keyValue");
  long expected = -1;
  if (node.type == "PositionInterpolator") expected = 3 * keys;
  if (node.type == "OrientationInterpolator") expected = 4 * keys;
  if (node.type == "CoordinateInterpolator") expected = 3 * keys * points;
  if (expected < 0 || values == expected) return "";
  std::ostringstream fault;
  fault << node.type << " " << name << ": " << values << " key values for " << keys << " keys";
  if (node.type == "CoordinateInterpolator") fault << " x " << points << " points";
  return fault.str();
}

}  // namespace vrml_syntax

inline std::string CheckVrmlSyntax(const std::string& text) {
  using namespace vrml_syntax;
  static const std::set<std::string> kNodes = {
      "WorldInfo", "Background", "PointLight", "SpotLight", "DirectionalLight", "Transform", "Group", "Shape",
      "Box", "Sphere", "Cylinder", "IndexedFaceSet", "IndexedLineSet", "Coordinate", "Normal",
      "TextureCoordinate", "Appearance", "Material", "ImageTexture", "TouchSensor", "TimeSensor",
      "OrientationInterpolator", "PositionInterpolator", "CoordinateInterpolator"};
  if (text.rfind("#VRML V2.0 utf8\n", 0) != 0) return "no VRML 2.0 header";
  std::vector<std::string> words;
  if (const std::string fault = SplitWords(text, words); !fault.empty()) return fault;
  // A word before '{' names a node type (field names of SF nodes come before the type); a USE
  // names a node DEF'd before it.
  std::map<std::string, DefinedNode> defined;
  for (std::size_t i = 0; i < words.size(); ++i) {
    if (words[i] == "{" && i > 0 && !kNodes.count(words[i - 1])) return "unknown node type " + words[i - 1];
    if (words[i] == "USE" && (i + 1 >= words.size() || !defined.count(words[i + 1])))
      return "USE of an undefined node " + (i + 1 < words.size() ? words[i + 1] : std::string());
    if (words[i] == "DEF" && i + 3 < words.size() && words[i + 3] == "{")
      defined[words[i + 1]] = DefinedNode{words[i + 2], i + 3, Closing(words, i + 3)};
  }
  // What each coordinate interpolator moves: the points of the Coordinate node it is routed to.
  std::map<std::string, long> movedPoints;
  for (std::size_t i = 0; i < words.size(); ++i) {
    if (words[i] != "ROUTE") continue;
    if (i + 3 >= words.size() || words[i + 2] != "TO") return "malformed ROUTE";
    for (const std::string& end : {words[i + 1], words[i + 3]}) {
      const std::string node = end.substr(0, end.find('.'));
      if (end.find('.') == std::string::npos || !defined.count(node)) return "ROUTE to an undefined node " + end;
    }
    const std::string from = words[i + 1].substr(0, words[i + 1].find('.'));
    const std::string to = words[i + 3].substr(0, words[i + 3].find('.'));
    if (defined[from].type != "CoordinateInterpolator") continue;
    if (defined[to].type != "Coordinate") return "ROUTE from a CoordinateInterpolator to a " + defined[to].type;
    movedPoints[from] = ListSize(words, defined[to], "point") / 3;
  }
  for (const auto& [name, node] : defined) {
    if (const std::string fault = CheckInterpolator(words, name, node, movedPoints[name]); !fault.empty()) return fault;
  }
  return "";
}
