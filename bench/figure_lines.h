#pragma once
// The benchmark's output: a result line per figure for people, and the JSON
// pieces of the final summary line for the report.

#include <string>

#include "statistics.h"
#include "workload_figures.h"

// A JSON string of `text`.
std::string Quoted(const std::string& text);

// A JSON number.
std::string Number(double value);

// {"median":..,"min":..,"max":..} of `spread`, each divided by `divisor`.
std::string SpreadJson(const Spread& spread, double divisor);

// The JSON object of one workload's figures.
std::string WorkloadJson(const WorkloadFigures& figures);

// Prints the result lines of one workload.
void PrintWorkload(const WorkloadFigures& figures);
