// The race model's own record of a session, kept beside the plugin's files so that what a reader
// makes of the result stream can be checked against it: each lap's completion and place, each pit
// visit, and the race's final classification.
#pragma once

#include <stdio.h>

#include "tools/race_model/race_types.h"

// A car's pit visits, noted as they happen; a departure or exit without an entry begins a visit of
// its own (a run from the garage).
void NotePitEntry(CarState& state, double t);
void NoteBoxArrival(CarState& state, double t);
void NoteBoxDeparture(CarState& state, double t);
void NotePitExit(CarState& state, double t);
void ReleasePitVisits(CarState& state);

// Race: one line per lap a car completed, by lap and then place at the line ("lap place id driver
// time laptime", tab-separated, times to the thousandth as the score lines carry them).
void WriteLapRecord(FILE* out, const Field& field);

// One line per pit visit, by car and visit ("id driver stop lap entered stopped left exited"), times
// to the tenth as the pit lines' et carries them, "-" for what the car did not do.
void WritePitRecord(FILE* out, const Field& field);

// Race: the final classification, one line per car by place, with the fields of the page's results
// file: the winner's time is the sum of its lap times, the others' their gap.
void WriteClassification(FILE* out, const Field& field);
