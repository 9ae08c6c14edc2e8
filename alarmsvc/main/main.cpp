// Sentrova, the alarms service. Everything happens in ProgramMain (alarmsvc/ProgramMain.h).
#include "alarmsvc/ProgramMain.h"

int main(int argc, char** argv)
{
    ProgramMain(argc, argv);
}
