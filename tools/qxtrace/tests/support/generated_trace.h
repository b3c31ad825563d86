// Generated traces for the tests: pieces of real lines glued at random,
// and busy traces of many connections.
#pragma once

#include <cstddef>
#include <random>
#include <string>

namespace qxtrace {

// Returns `pieces` pieces that real traces hold, glued at random: prefixes,
// titles, texts, suffixes, error lines, banner lines, damage.
std::string Generate(std::mt19937& random, std::size_t pieces);
// Returns `lines` lines of such pieces, most of them with a prefix of one
// of three connections.
std::string GenerateLines(std::mt19937& random, std::size_t lines);

// Returns a well-formed trace of about `bytes` bytes the way the module
// writes a busy application: connections taking turns, statement texts of
// several lines, prepared statements run many times with bind values,
// fetches, errors, requests whose line another connection cut in two,
// timings in every form, and connections that end and start again.
std::string BusyTrace(unsigned seed, std::size_t bytes);

#ifndef _WIN32
// Writes about `total` bytes of a busy trace to `fd`: ten connections, a
// hundred statement shapes with literals that never repeat, fetches,
// errors, damage, and one line of 40 MB.
void WriteLongTrace(int fd, std::size_t total);
// Writes a trace of long texts to `fd`: 100 error groups, each of an error
// text of 1 MiB; 50 statements of texts of 1 MiB; 50 connections, each
// with a run of 1 MiB of bind values, a DBMS name of 1 MiB and an error
// text of 1 MiB open at the end.
void WriteLongTextsTrace(int fd);
// Writes `count` runs of statements that all differ to `fd`, or fewer when
// the reader stops reading.
void WriteDistinctStatements(int fd, std::size_t count);
#endif

}  // namespace qxtrace
