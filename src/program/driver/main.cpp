/*
 * Hands control to DemoMain and makes its result the exit code.
 */
#include "_demo.h"

int main() { return DemoMain(); }
