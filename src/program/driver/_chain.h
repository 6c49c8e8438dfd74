// The scene chain: the five scenes in the order they run, their names and
// the objects the driver owns. Adding or reordering a scene is an edit of
// Names and Scenes below, nothing else.
#pragma once

#include <array>
#include <cstddef>
#include <string_view>
#include <tuple>
#include <type_traits>

#include "scenes/TBar.h"
#include "scenes/TBlobs.h"
#include "scenes/TBump.h"
#include "scenes/TTunnel.h"
#include "torus/TTorus.h"

class CSceneChain {
 public:
  // In chain order; tools and file names use them.
  static constexpr std::array<std::string_view, 5> Names = {"bump", "bars", "blobs", "torus", "tunnel"};

  // Creates the scenes in chain order, value-initialised: every field zero,
  // as each Prepare expects.
  CSceneChain() {
    std::apply([](auto*&... scene) { ((scene = new std::remove_pointer_t<std::remove_reference_t<decltype(scene)>>()), ...); },
               Scenes);
  }
  // Frees every scene in chain order, prepared or not.
  ~CSceneChain() {
    std::apply([](auto*... scene) { (delete scene, ...); }, Scenes);
  }
  CSceneChain(const CSceneChain&) = delete;
  CSceneChain& operator=(const CSceneChain&) = delete;

  // Calls visit(index, scene) for each scene in chain order until one call
  // returns false; returns whether every call returned true.
  template <typename Visit>
  bool VisitInOrder(Visit&& visit) {
    return std::apply(
        [&](auto*... scene) {
          std::size_t index = 0;
          return (visit(index++, *scene) && ...);
        },
        Scenes);
  }

 private:
  std::tuple<CBump*, CBar*, CBlobs*, CTorus*, CTunnel*> Scenes{};
  static_assert(std::tuple_size_v<decltype(Scenes)> == Names.size(), "one name per scene");
};
