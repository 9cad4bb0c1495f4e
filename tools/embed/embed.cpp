// Writes a C++ source that puts one asset file into the executable as an EmbeddedBlob.
// usage: embed ASSET_FILE DISPLAY_NAME BLOB_NAME OUTPUT_SOURCE
//
// The bytes are pulled in by the assembler's .incbin, so a multi-megabyte track costs the
// compiler nothing; this tool only measures the file and writes a few lines around it.
#include <cstdio>
#include <fstream>
#include <iostream>
#include <sstream>
#include <string>

int main(int argc, char** argv)
{
    if (argc != 5) {
        std::cerr << "usage: embed ASSET_FILE DISPLAY_NAME BLOB_NAME OUTPUT_SOURCE\n";
        return 2;
    }
    const std::string assetPath = argv[1];
    const std::string displayName = argv[2];
    const std::string blobName = argv[3];
    const std::string outputPath = argv[4];

    std::ifstream asset(assetPath, std::ios::binary | std::ios::ate);
    if (!asset) {
        std::cerr << "embed: cannot read " << assetPath << "\n";
        return 1;
    }
    const std::streamoff size = asset.tellg();
    if (size < 0 || size > 0xFFFFFFFFLL) {
        std::cerr << "embed: " << assetPath << " does not fit a 32-bit size\n";
        return 1;
    }
    if (assetPath.find_first_of("\"\\\n") != std::string::npos) {
        std::cerr << "embed: the path " << assetPath << " cannot be quoted for the assembler\n";
        return 1;
    }

    const std::string symbol = "quorel_" + blobName + "_bytes";
    std::ostringstream source;
    const std::string incbin = "    \".incbin \\\"" + assetPath + "\\\"\\n\"\n";
    source << "// Generated from " << displayName << " (" << size << " bytes); do not edit\n"
           << "#include \"EmbeddedBlob.hpp\"\n\n"
           << "// The file itself, read by the assembler into read-only static storage. The same\n"
           << "// source serves both kinds of object file the show is built into: ELF on Linux,\n"
           << "// whose directives also give the symbol a type and size, and PE/COFF on Windows,\n"
           << "// which knows neither those nor a section stack.\n"
           << "#if defined(_WIN32)\n"
           << "asm(\".section .rdata,\\\"dr\\\"\\n\"\n"
           << "    \".balign 16\\n\"\n"
           << "    \"" << symbol << ":\\n\"\n"
           << incbin << "    \".text\\n\");\n"
           << "#else\n"
           << "asm(\".pushsection .rodata\\n\"\n"
           << "    \".balign 16\\n\"\n"
           << "    \".local " << symbol << "\\n\"\n"
           << "    \".type " << symbol << ", @object\\n\"\n"
           << "    \"" << symbol << ":\\n\"\n"
           << incbin << "    \".size " << symbol << ", " << size << "\\n\"\n"
           << "    \".popsection\\n\");\n"
           << "#endif\n\n"
           << "extern \"C\" const unsigned char " << symbol << "[];\n\n"
           << "const EmbeddedBlob " << blobName << "{" << symbol << ", " << size << "u};\n";

    // Write beside the target and rename, so an interrupted build never leaves half a source.
    const std::string partialPath = outputPath + ".partial";
    {
        std::ofstream output(partialPath, std::ios::binary | std::ios::trunc);
        output << source.str();
        if (!output) {
            std::cerr << "embed: cannot write " << partialPath << "\n";
            return 1;
        }
    }
    if (std::rename(partialPath.c_str(), outputPath.c_str()) != 0) {
        std::cerr << "embed: cannot rename " << partialPath << " to " << outputPath << "\n";
        std::remove(partialPath.c_str());
        return 1;
    }
    return 0;
}
