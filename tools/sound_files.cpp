/*
 * Turns sound recipes into audio file bytes and puts them on disk. A recipe file is parsed as
 * JSON, each recipe is rendered to mono samples, and these become WAV bytes or go through the
 * Vorbis encoder into an Ogg stream. The bytes of the whole batch stay in memory until the last
 * sound has rendered, and only then is the output directory touched. Failures come back as text
 * with a false result.
 */
#include "tools/sound_files.h"

#include <vorbis/vorbisenc.h>

#include <filesystem>
#include <fstream>

#include "platform/base/file_replace.h"

namespace tools {

bool EncodeOgg(const std::vector<float>& samples, int rate, double quality, uint32_t serial,
               std::vector<uint8_t>& out, std::string& error) {
  out.clear();
  vorbis_info vi;
  vorbis_info_init(&vi);
  // Only the info struct exists at this point, so a refusal has just that to clear; out is already
  // empty.
  if (vorbis_encode_init_vbr(&vi, 1, rate, static_cast<float>(quality)) != 0) {
    vorbis_info_clear(&vi);
    error = "the Vorbis encoder refuses " + std::to_string(rate) + " Hz at quality " + std::to_string(quality);
    return false;
  }
  vorbis_comment vc;
  vorbis_comment_init(&vc);
  vorbis_dsp_state vd;
  vorbis_block vb;
  vorbis_analysis_init(&vd, &vi);
  vorbis_block_init(&vd, &vb);
  ogg_stream_state os;
  ogg_stream_init(&os, static_cast<int>(serial));
  ogg_packet header, comments, codebooks;
  vorbis_analysis_headerout(&vd, &vc, &header, &comments, &codebooks);
  ogg_stream_packetin(&os, &header);
  ogg_stream_packetin(&os, &comments);
  ogg_stream_packetin(&os, &codebooks);
  ogg_page page;
  auto put = [&](const ogg_page& p) {
    out.insert(out.end(), p.header, p.header + p.header_len);
    out.insert(out.end(), p.body, p.body + p.body_len);
  };
  while (ogg_stream_flush(&os, &page) != 0) put(page);  // the headers on pages of their own
  size_t at = 0;
  bool ended = false;
  while (!ended) {
    // Feeds at most 4096 samples per pass: 10000 samples go in as 4096, 4096 and 1808, and the
    // fourth pass has n == 0. Submitting zero samples tells the encoder that the input is over, so
    // it can mark the last packet as end of stream.
    const size_t n = std::min<size_t>(4096, samples.size() - at);
    if (n == 0) {
      vorbis_analysis_wrote(&vd, 0);
    } else {
      float** buffer = vorbis_analysis_buffer(&vd, static_cast<int>(n));
      std::copy(samples.begin() + static_cast<std::ptrdiff_t>(at),
                samples.begin() + static_cast<std::ptrdiff_t>(at + n), buffer[0]);
      vorbis_analysis_wrote(&vd, static_cast<int>(n));
      at += n;
    }
    while (vorbis_analysis_blockout(&vd, &vb) == 1) {
      vorbis_analysis(&vb, nullptr);
      vorbis_bitrate_addblock(&vb);
      ogg_packet packet;
      while (vorbis_bitrate_flushpacket(&vd, &packet)) {
        ogg_stream_packetin(&os, &packet);
        // Pageout gives a page only once enough data has gathered, so packets may wait in the
        // stream across passes.
        while (ogg_stream_pageout(&os, &page) != 0) {
          put(page);
          if (ogg_page_eos(&page)) ended = true;
        }
      }
    }
    // The input is used up but no end page came out: push out whatever is still waiting and stop,
    // or the loop would go on submitting zero samples.
    if (n == 0 && !ended) {
      while (ogg_stream_flush(&os, &page) != 0) put(page);
      ended = true;
    }
  }
  // Torn down in reverse order of setup, since the block and the encoder state refer to the info,
  // which must go last.
  ogg_stream_clear(&os);
  vorbis_block_clear(&vb);
  vorbis_dsp_clear(&vd);
  vorbis_comment_clear(&vc);
  vorbis_info_clear(&vi);
  return true;
}

bool RenderSoundFile(const game::SoundRecipe& recipe, std::vector<uint8_t>& out, std::string& error) {
  const std::vector<float> samples = game::SoundRecipes::Render(recipe);
  if (recipe.format == "wav") {
    out = game::SoundRecipes::WavBytes(samples, recipe.rate);
    return true;
  }
  // Any format other than "wav" is encoded as Ogg. The serial comes from the seed alone, so
  // repeated runs match; seed 0 gives serial 1.
  return EncodeOgg(samples, recipe.rate, recipe.quality, recipe.seed * 2654435761u + 1u, out, error);
}

bool RenderSoundRecipes(const std::string& recipePath, const std::string& outDir, std::vector<std::string>& written,
                        std::vector<std::string>& errors) {
  nlohmann::json doc;
  {
    std::ifstream in(recipePath);
    if (!in) {
      errors.push_back(recipePath + ": cannot open the file");
      return false;
    }
    try {
      doc = nlohmann::json::parse(in);
    } catch (const std::exception& e) {
      errors.push_back(recipePath + ": not JSON: " + e.what());
      return false;
    }
  }
  std::vector<game::SoundRecipe> recipes;
  if (!game::SoundRecipes::Parse(doc, recipePath, recipes, errors)) return false;
  std::vector<std::pair<std::string, std::vector<uint8_t>>> files;
  for (const game::SoundRecipe& r : recipes) {
    std::vector<uint8_t> bytes;
    std::string error;
    if (!RenderSoundFile(r, bytes, error)) {
      errors.push_back(recipePath + ": sound \"" + r.name + "\": " + error);
      return false;
    }
    files.emplace_back(r.FileName(), std::move(bytes));
  }
  std::error_code ec;
  std::filesystem::create_directories(outDir, ec);
  for (const auto& [name, bytes] : files) {
    std::string error;
    const std::string path = (std::filesystem::path(outDir) / name).string();
    if (!platform::ReplaceFile(
            path, [&](std::ostream& o) { o.write(reinterpret_cast<const char*>(bytes.data()), static_cast<std::streamsize>(bytes.size())); },
            error)) {
      errors.push_back(path + ": " + error);
      // Files replaced before the failure stay in place and remain listed in written.
      return false;
    }
    written.push_back(name + ": " + std::to_string(bytes.size()) + " bytes");
  }
  return true;
}

}  // namespace tools
