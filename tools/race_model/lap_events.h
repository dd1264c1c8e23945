// What happens to a car at the line and in the pit lane: lap times and bests, the plan of the
// next lap, the flag, and the stops.
#pragma once

#include "tools/race_model/race_types.h"

// Sets the sector speeds of the lap the car has just begun, and whether it has an incident.
void PlanLap(Field& field, Car& car);

void CompleteLap(Field& field, Car& car, double t);
void EnterPitLane(Field& field, Car& car, double t);
void ArriveAtBox(Field& field, Car& car, double t);
void LeaveBox(Field& field, Car& car, double t);
void LeavePitLane(Field& field, Car& car, double t);

// The car has taken the flag: it stops where it is, on the line.
void FinishCar(Field& field, Car& car, double t);
