// Scans a tree with the tree scanner and counts the matching files, deleting
// nothing: scan_tree DIR MASK. The bare walk, for comparison with find.
#include "TreeScan.h"

#include <cstdio>

int main(int argc, char** argv) {
    if (argc < 3) {
        std::fprintf(stderr, "usage: scan_tree DIR MASK\n");
        return 2;
    }
    TTreeScanner scanner(nullptr);
    long files = 0, folders = 0;
    scanner.OnFileFound = [&](vcl::TObject*) { ++files; };
    scanner.OnDirectoryDone = [&](vcl::TObject*) { ++folders; };
    scanner.SetInitialDirectory(argv[1]);
    scanner.SetFileMaskCommaText(argv[2]);
    scanner.Search();
    std::printf("%ld files in %ld folders\n", files, folders);
    return 0;
}
