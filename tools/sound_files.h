// Rendering sound recipes to the files the game plays: WAV through the
// recipe code, Ogg Vorbis through the Vorbis encoder (the only part of the
// project that links it; the game only decodes).
#pragma once
#include <cstdint>
#include <string>
#include <vector>

#include "game/authoring/sound_recipe.h"

namespace tools {

// Mono samples to an Ogg Vorbis stream; the same samples, quality and
// serial give the same bytes. False and a reason when the encoder refuses.
bool EncodeOgg(const std::vector<float>& samples, int rate, double quality, uint32_t serial,
               std::vector<uint8_t>& out, std::string& error);

// The file bytes of one recipe (its format).
bool RenderSoundFile(const game::SoundRecipe& recipe, std::vector<uint8_t>& out, std::string& error);

// Reads the recipe file, renders every sound and writes each, atomically,
// as <outDir>/<name>.<format>; nothing is written when the recipe file has
// any error. `written` gets one "name: bytes" line per file.
bool RenderSoundRecipes(const std::string& recipePath, const std::string& outDir, std::vector<std::string>& written,
                        std::vector<std::string>& errors);

}  // namespace tools
