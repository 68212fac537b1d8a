#pragma once
// Event sounds and the refused-command beep. A sound is played by an installed
// player program (aplay, paplay or pw-play, the first found on PATH) started with
// posix_spawn and an argument vector: no shell ever sees the file name, so a name
// holding blanks, quotes or ";" is only ever a name. The player runs detached
// (its output goes nowhere) and a reaper thread collects it; a player that has
// not ended after kSoundPlayerTimeLimitMs is ended, so no reaper waits for ever.
//
// When there is no player or no sound device nothing happens: event sounds are a
// courtesy, never a reason for a message. A file that does not exist plays
// nothing (there is no default sound to fall back to).

#include <cstdint>
#include <filesystem>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

// The sound device test: a playback device under /dev/snd, or a sound server
// (PULSE_SERVER set, or the PulseAudio or PipeWire socket in the user's
// runtime folder).
bool HasSoundDevice();
// The device test's answer of the caller's choice (tests fake a machine with or
// without a device); nullopt lets the machine answer again.
void SetSoundDeviceAnswer(std::optional<bool> answer);
// The same on given places, for tests. pulseServer is the value of PULSE_SERVER
// (null when unset); runtimeDir may be empty.
bool HasSoundDeviceAt(const std::filesystem::path& devSnd, const std::filesystem::path& runtimeDir,
                      const char* pulseServer);

// The first player found on PATH as its command (absolute path and options);
// empty when none is installed. Empty PATH entries (the current folder) are
// skipped, so a player can never be picked up from where the data lies.
std::vector<std::string> FindSoundPlayer();
// A player is installed (or one was set with SetSoundPlayerCommand).
bool HasSoundPlayer();
// The argument vector for playing file with the player command: the command,
// then the file as one argument. A name beginning with "-" is given as "./-..."
// so that no player can take it for an option.
std::vector<std::string> MakePlayerArgv(const std::vector<std::string>& player, std::string_view file);

// A player command of the caller's choice instead of the search (tests use a
// stand-in that records its arguments). While one is set the device test is
// skipped: the command is what plays. An empty command restores the search.
void SetSoundPlayerCommand(std::vector<std::string> command);

// Starts playing the WAV file and returns at once; false when nothing was started
// (empty name, no such file, no player, no device, too many sounds playing).
bool PlaySoundFile(const std::string& file);
// The short beep of a refused command, through the desktop's bell sound where a
// player that can play it is installed; nothing otherwise.
void PlayBeep();

// Starts argv[0] (an absolute path) with the arguments, stdin, stdout and stderr
// on /dev/null, and reaps it on a thread of its own. false when it could not be
// started or kMaxSoundPlayers are still running.
bool SpawnDetached(const std::vector<std::string>& argv);
// Players started and not yet reaped (tests wait on it).
int RunningSoundPlayers();

inline constexpr int kMaxSoundPlayers = 4;
inline constexpr uint32_t kSoundPlayerTimeLimitMs = 60000;
