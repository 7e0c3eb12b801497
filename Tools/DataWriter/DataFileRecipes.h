#pragma once
// The files the olvex_datawriter program writes into a data folder. Each file is a recipe: its
// name, its format, and a function that creates the engine objects it holds and adds them to the
// builder. Recipes live in Tools/DataWriter/Recipes/*.cpp, which are compiled into the program
// itself, and register with a static DataFileRecipeRegistration.
//
// Every recipe is filled before any file is written, and what they made lives until the program
// ends, so one file's objects may refer to another's (FilledDataFile, ReferToFile). A plain file
// (no serialized objects, e.g. a text under the streaming-assets folder) is a recipe with `bytes`
// instead of `fill`.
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
    // A plain file's contents; its folders are made as needed.
    bool (*bytes)(std::vector<uint8_t>* out, std::string* error) = nullptr;
};

class DataFileRecipeRegistration
{
public:
    explicit DataFileRecipeRegistration(const DataFileRecipe& recipe);
};

// In registration order; a second recipe of one file name replaces the first.
const std::vector<DataFileRecipe>& DataFileRecipes();

// The builder of a recipe's file, filled on the first call (its own fill may ask for others, and
// a file asked for while it fills answers its builder as far as it is made); null with `error`
// set when the recipe is unknown or failed. The builders live until the program's writing ends.
ObjectFileBuilder* FilledDataFile(const char* fileName, std::string* error);

// The file system the recipes write through; the program starts the engine's classes and the
// managed runtime before it (the toolkit's assets are script objects).
void StartDataWriterFiles();

// What the command line asks of the recipes beyond the files to write: kStartSliderOption
// (Recipes/StartSlider.h) adds the start-up scene's sliding square, kStartRigsOption
// (Recipes/StartRigs.h) its two Animator rigs, kPeerSceneOption
// (Recipes/PeerScene.h) the peer test's scene object and prefab.
struct DataWriterOptions
{
    bool startSlider = false;
    bool startRigs = false;
    bool peerScene = false;
};
const DataWriterOptions& WriterOptions();

// olvex_datawriter <data folder> [--start-slider] [--start-rigs] [--peer-scene] [file name...]: writes every recipe's file (or
// the named ones) into the folder, and lists each file written with its length and sum in the
// folder's list of data files (DataFileManifest.h), keeping the entries of the folder's other
// files; "--list" prints the file names. Answers the process exit code.
int RunDataWriter(int argc, const char* const* argv);
