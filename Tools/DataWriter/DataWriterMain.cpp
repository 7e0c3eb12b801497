// olvex_datawriter: writes the client's data files from the recipes compiled into it.
#include "Tools/DataWriter/DataFileRecipes.h"

int main(int argc, char** argv)
{
    StartDataWriterEngine();
    return RunDataWriter(argc, argv);
}
