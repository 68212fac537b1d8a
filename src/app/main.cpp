#include <cstdio>
#include <cstring>

// Until the windows exist the program only tells what it is and how it will be called.
int main(int argc, char** argv)
{
    std::printf("Velumin %s\n", VELUMIN_VERSION);
    std::printf("usage: velumin [/r | /x] [/a../e] [/rp PATTERN] [/z] [USERID[;PASSWORD]]\n");
    std::printf("The main window is not built yet; this build holds the store and the patrol libraries.\n");
    return 0;
}
