/*
 * The process ends with whatever status the program's steps return.
 */
#include "app/program.h"

int main() {
    return RunProgram();
}
