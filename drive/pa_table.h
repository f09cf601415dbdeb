#pragma once

#include "drive/regmap.h"  // PARAM_REG_COUNT: the parameter set, registers 0..1099

// Descriptor tables of the drive's registers, one per user-interface language. Record n describes
// register n. Everything but the `value` fields is constant; `value` holds the word last read from
// or written to the drive, and is written only on the main thread.

enum PA_TYPE : unsigned short {
  PA_UINT16 = 0,
  PA_INT16 = 1,
  PA_INT32_L = 2,  // low word of a signed 32-bit parameter; the next register is its high word
  PA_INT32_H = 3,  // high word of the pair; never a row of its own
};

struct PA_ITEM {
  const char* name;  // "rsvd" marks a reserved record
  unsigned short value;
  unsigned short dflt;
  const char* unit;
  int min;
  int max;
  unsigned short rw;    // 1 writable, 0 read-only
  unsigned short type;  // PA_TYPE
  unsigned short ring;  // 1: value is the position of one of the register's enumeration texts
  unsigned short show;  // 1: candidate row of the group and comparison tables
};

inline constexpr int PABUF_NUM = 1600;  // registers 0..1599 have a record

// A 32-bit parameter's cell accepts this range whatever its two records hold.
inline constexpr int PA_PAIR_MIN = -1073741824;
inline constexpr int PA_PAIR_MAX = 1073741823;

extern PA_ITEM (&PABUF_EN)[PABUF_NUM];
extern PA_ITEM (&PABUF_CN)[PABUF_NUM];

// The table in force. Chosen during start-up and kept until exit; it starts on the Chinese table,
// the language of the panel file's own texts, so that it is never null.
extern PA_ITEM* PABUF;

// A record is a row of its group's table when shown and not the high word of a pair.
bool PA_IsRow(const PA_ITEM& item);

// Value of the 32-bit pair whose low record is table[reg]: high * 65536 + low, signed.
int PA_PairValue(const PA_ITEM* table, int reg);
// Stores v into the pair's two value fields: low word at reg, high word at reg + 1.
void PA_SetPairValue(PA_ITEM* table, int reg, int v);

// The drive's default value of register reg (the same in both tables); 0 outside the tables.
unsigned short ParamDefault(int reg);
