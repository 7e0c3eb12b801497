#pragma once
// The files the olvex_datawriter program writes into a data folder. Each file is a recipe: its
// name, its format, and a function that creates the engine objects it holds and adds them to the
// builder. Recipes live in Tools/DataWriter/Recipes/*.cpp, which are compiled into the program
// itself, and register with a static DataFileRecipeRegistration.
//
// Threads: main thread. Failures: a recipe answers false with `error` set; the program then
// writes no file for it and exits with 1.

#include "Tools/DataWriter/ObjectFileBuilder.h"

#include <string>
#include <vector>

struct DataFileRecipe
{
    const char* fileName; // relative to the data folder, e.g. "mainData"
    uint32_t version = 15;
    bool bigEndian = false;
    bool typeTrees = false;
    bool (*fill)(ObjectFileBuilder& builder, std::string* error) = nullptr;
};

class DataFileRecipeRegistration
{
public:
    explicit DataFileRecipeRegistration(const DataFileRecipe& recipe);
};

// In registration order; a second recipe of one file name replaces the first.
const std::vector<DataFileRecipe>& DataFileRecipes();

// The file system the recipes write through; the program starts the engine's classes and the
// managed runtime before it (the toolkit's assets are script objects).
void StartDataWriterFiles();

// olvex_datawriter <data folder> [file name...]: writes every recipe's file (or the named ones)
// into the folder; "--list" prints the file names. Answers the process exit code.
int RunDataWriter(int argc, const char* const* argv);
