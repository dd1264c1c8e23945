// The settings file both benchmarks give the plugin before Startup: flat output, and an in-game start
// number for every session type, so the lookup on each update finds its key in a real file.
#pragma once

constexpr char kBenchSettingsFile[] = "Zolvarin.ini";
constexpr char kBenchSettingsText[] = "[DataOutput]\n"
                                      "UseSubfolders=0\n"
                                      "\n"
                                      "[InGameStart]\n"
                                      "TestDay=0\n"
                                      "Practice1=1\n"
                                      "Practice2=2\n"
                                      "Practice3=3\n"
                                      "Practice4=4\n"
                                      "Qualifying1=5\n"
                                      "Qualifying2=6\n"
                                      "Qualifying3=7\n"
                                      "Qualifying4=8\n"
                                      "Warmup=9\n"
                                      "Race1=10\n"
                                      "Race2=11\n"
                                      "Race3=12\n"
                                      "Race4=13\n";
// The field races in session 10 (Race1), so every document carries this number.
constexpr char kBenchInGameStart[] = "10";
constexpr int kBenchHostVersion = 1120;
