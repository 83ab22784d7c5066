// orrikan [-switches] [FILE.orx]: the program with its main window.
#include "app/main_frame/program.h"

int main(int argc, char** argv) { return RunProgram(argc, argv); }
