#include "DefaultKeyMap.h"

namespace keys {

namespace {

struct Entry {
    uint8_t position, b0, b1, b2;
};

// Non-zero entries of the built-in map, by matrix position.
constexpr Entry kBuiltIn[] = {
    {0, 5, 0, 0},     {1, 5, 0, 0},     {2, 5, 0, 0},     {3, 5, 0, 0},     {4, 5, 0, 0},
    {5, 5, 0, 0},     {8, 2, 2, 0x29},  {9, 2, 2, 0x35},  {10, 2, 2, 0x2B}, {11, 2, 2, 0x39},
    {12, 2, 1, 0x02}, {13, 2, 1, 0x01}, {16, 2, 2, 0x3A}, {17, 2, 2, 0x1E}, {18, 2, 2, 0x14},
    {19, 2, 2, 0x04}, {20, 2, 2, 0x1D}, {21, 2, 1, 0x08}, {24, 2, 2, 0x3B}, {25, 2, 2, 0x1F},
    {26, 2, 2, 0x1A}, {27, 2, 2, 0x16}, {28, 2, 2, 0x1B}, {29, 2, 1, 0x04}, {32, 2, 2, 0x3C},
    {33, 2, 2, 0x20}, {34, 2, 2, 0x08}, {35, 2, 2, 0x07}, {36, 2, 2, 0x06}, {37, 2, 2, 0x2C},
    {38, 2, 2, 0x46}, {40, 2, 2, 0x3D}, {41, 2, 2, 0x21}, {42, 2, 2, 0x15}, {43, 2, 2, 0x09},
    {44, 2, 2, 0x19}, {45, 2, 1, 0x40}, {46, 2, 2, 0x47}, {48, 2, 2, 0x3E}, {49, 2, 2, 0x22},
    {50, 2, 2, 0x17}, {51, 2, 2, 0x0A}, {52, 2, 2, 0x05}, {53, 5, 2, 2},    {54, 2, 2, 0x2E},
    {56, 2, 2, 0x3F}, {57, 2, 2, 0x23}, {58, 2, 2, 0x1C}, {59, 2, 2, 0x0B}, {60, 2, 2, 0x11},
    {61, 2, 2, 0x65}, {62, 2, 2, 0x48},
};

KeyMap makeBuiltIn() {
    KeyMap map{};
    for (const Entry& e : kBuiltIn) {
        // Entry k occupies bytes 3k..3k+2. For example, the row for position 8 fills map[24..26]
        // with 2, 2, 0x29.
        map[e.position * 3] = e.b0;
        map[e.position * 3 + 1] = e.b1;
        map[e.position * 3 + 2] = e.b2;
    }
    return map;
}

}  // namespace

const KeyMap& builtInDefaultKeyMap() {
    // C++ initialises this function-local static once, on the first call, even when several
    // threads call at the same time. Later calls return the same map.
    static const KeyMap map = makeBuiltIn();
    return map;
}

}  // namespace keys
