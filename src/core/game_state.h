/*
 * Phases of a level; a revive takes a lost one back to play.
 */
#pragma once

enum class GameState : int { GAME_PLAY = 0, GAME_LOSE = 1, GAME_WIN = 2 };
