// Record layouts and checksum shared by the program and the analyser simulator.
#pragma once
