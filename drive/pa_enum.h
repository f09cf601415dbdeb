#pragma once

// Texts of the enumerated parameters: the value of such a parameter is the position of the chosen
// text in its register's list, and almost every text begins with that number and a hyphen.

struct PA_ENUM {
  unsigned short reg;
  unsigned short num;       // number of texts
  const char* const* text;  // text i is the label of value i
};

inline constexpr int PAENUM_NUM = 94;  // enumerated registers, the same in both languages

// Sorted by register; registers that share a list point at the same texts.
extern const PA_ENUM (&PAENUM_EN)[PAENUM_NUM];
extern const PA_ENUM (&PAENUM_CN)[PAENUM_NUM];

// The list of register reg in language langId: English for 1033, Chinese for 2052, none (null) for
// any other language or a register without a list.
const PA_ENUM* PA_FindEnum(int reg, int langId);
