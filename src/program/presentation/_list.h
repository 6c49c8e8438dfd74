// CListNode: the base of list-held objects. Its two links are unused here.
#pragma once

#include <cstdint>

class CListNode {
 public:
  std::int32_t Next = 0;
  std::int32_t Prev = 0;
};
