// citydrive: the executable is only this; everything else is the game library.
#include <iostream>
#include <string>
#include <vector>

#include "app/GameApp.h"
#include "app/Options.h"
#include "app/PrefsCommand.h"

int main(int argc, char** argv) {
    std::vector<std::string> args(argv + 1, argv + argc);
    // `prefs` counts only as the very first word: after any other argument the line goes to
    // ParseOptions instead. The command sees just what follows it, and its result becomes the exit
    // code.
    if (!args.empty() && args[0] == "prefs") {
        return RunPrefsCommand(std::vector<std::string>(args.begin() + 1, args.end()), std::cout, std::cerr);
    }
    app::ParseResult parsed = app::ParseOptions(args);
    // 2 matches the prefs command's code for a bad command line.
    if (!parsed.ok) {
        std::cerr << "citydrive: " << parsed.error << "\n(see citydrive --help)\n";
        return 2;
    }
    if (parsed.options.help) {
        std::cout << app::HelpText();
        return 0;
    }
    return app::RunGame(parsed.options, std::cerr);
}
