/*
 * Hands the command line to nandjob::Main and exits with its answer.
 */
#include "nandjob/cli.h"

int main(int argc, char** argv) { return nandjob::Main(argc, argv); }
