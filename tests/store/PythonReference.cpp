/*
 * Passes the queries to a Python script as standard input from a temporary file and reads the
 * answers through a pipe, so no pipe has to be written and read at once.
 */
#include "PythonReference.h"

#include <cstdio>
#include <cstdlib>
#include <unistd.h>

std::vector<std::string> AskPythonReference(const std::string& script, const std::vector<std::string>& queries)
{
    char path[] = "/tmp/velumin-pyref-XXXXXX";
    const int fd = mkstemp(path);
    if (fd < 0)
        return {};
    std::string input;
    for (const std::string& q : queries)
        input += q + '\n';
    // A short write counts as a failure too, so the script never sees a truncated query list.
    const bool written = write(fd, input.data(), input.size()) == static_cast<ssize_t>(input.size());
    close(fd);
    std::vector<std::string> answers;
    if (written) {
        // Bounded: a stuck interpreter must not hang the test run.
        const std::string cmd = "timeout 60 python3 '" + std::string(VELUMIN_TEST_TOOLS) + "/" + script + "' < " + path;
        if (FILE* p = popen(cmd.c_str(), "r")) {
            char line[512];
            while (std::fgets(line, sizeof line, p)) {
                std::string s(line);
                while (!s.empty() && (s.back() == '\n' || s.back() == '\r'))
                    s.pop_back();
                answers.push_back(s);
            }
            // A timeout exits with 124, so answers read before it are dropped, as after a script
            // error.
            if (pclose(p) != 0)
                answers.clear();
        }
    }
    // pclose has waited for the shell by now, so nothing still needs the file.
    unlink(path);
    return answers;
}
