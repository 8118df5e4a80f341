// The services of the PC's console, keyboard and graphics libraries under their own
// names, as the programs call them. They act on the one machine that the program has
// bound at its start, the console that every part of the program shares.
#pragma once

#include <cstdint>

#include "pc/machine.h"
#include "pc/numbers.h"

namespace pc {

namespace detail {
extern Machine* g_machine;
}

// Makes `machine` the console of the program (nullptr unbinds it).
inline void bind(Machine* machine) { detail::g_machine = machine; }
inline Machine& machine() { return *detail::g_machine; }

inline void clrscr() { machine().clrscr(); }
inline void gotoxy(int column, int row) { machine().gotoxy(column, row); }
inline int wherex() { return machine().wherex(); }
inline int wherey() { return machine().wherey(); }
inline int kbhit() { return machine().kbhit(); }
inline int getch() { return machine().getch(); }
inline int getche() { return machine().getche(); }
inline char* gets(LineBuffer& buffer) { return machine().gets(buffer); }
inline void initgraph(std::int16_t* driver, std::int16_t* mode, const char* path) {
  machine().initgraph(driver, mode, path);
}
inline void putpixel(int x, int y, int colour) { machine().putpixel(x, y, colour); }
inline void restorecrtmode() { machine().restorecrtmode(); }

// Formats with the C library and shows the result at the cursor at once.
int printf(const char* format, ...) __attribute__((format(printf, 1, 2)));

}  // namespace pc
