// The faces a mesh vertex or edge belongs to: a handful of ints, kept sorted in one array. The
// contact search reads them for every point it files, and walking a tree's nodes cost it more
// than the filing itself.
#pragma once

#include <algorithm>
#include <initializer_list>
#include <vector>

class FaceSet {
public:
  using const_iterator = std::vector<int>::const_iterator;
  using const_reverse_iterator = std::vector<int>::const_reverse_iterator;

  FaceSet() = default;
  FaceSet(std::initializer_list<int> faces) {
    for (int face : faces) insert(face);
  }

  // Adds the face unless it is there already.
  void insert(int face) {
    const auto at = std::lower_bound(faces_.begin(), faces_.end(), face);
    if (at == faces_.end() || *at != face) faces_.insert(at, face);
  }
  std::size_t count(int face) const { return std::binary_search(faces_.begin(), faces_.end(), face) ? 1 : 0; }
  void clear() { faces_.clear(); }
  void swap(FaceSet& other) noexcept { faces_.swap(other.faces_); }

  std::size_t size() const { return faces_.size(); }
  bool empty() const { return faces_.empty(); }
  // In rising order.
  const_iterator begin() const { return faces_.begin(); }
  const_iterator end() const { return faces_.end(); }
  const_reverse_iterator rbegin() const { return faces_.rbegin(); }
  const_reverse_iterator rend() const { return faces_.rend(); }

  friend bool operator==(const FaceSet&, const FaceSet&) = default;

private:
  std::vector<int> faces_;
};
