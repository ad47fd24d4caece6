/*
 * Holds the one screen object and an optional cursor hook; SetCursor stores the value, counts the
 * set, then calls the hook when one is installed.
 */
#include "Screen.hpp"

#include <utility>

namespace {
std::function<void(TCursor)>& cursorHook() {
  static std::function<void(TCursor)> hook;
  return hook;
}
TScreen theScreen;
}  // namespace

TScreen* Screen = &theScreen;

void TScreen::SetCursor(TCursor Value) {
  FCursor = Value;
  ++FCursorSets;
  if (auto& hook = cursorHook()) hook(Value);
}

void SetScreenCursorHook(std::function<void(TCursor)> Hook) { cursorHook() = std::move(Hook); }
