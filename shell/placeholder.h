// Functions of subsystems that are not written yet are defined as placeholders: they do nothing,
// and the linker takes the subsystem's own definition instead as soon as there is one.
#pragma once

#define TORVEXA_PLACEHOLDER __attribute__((weak))
