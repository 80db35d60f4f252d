// SPDX-License-Identifier: MIT
// The start-up measurement's comparison (bench/measure-startup-wayland.sh): SDL2 opens a window
// of Form1's client size, fills it once with Form1's face colour and shows it, then waits until
// it is closed or the measurement ends it.
#include <SDL.h>
#include <stdio.h>

int main(int argc, char** argv) {
  (void)argc;
  (void)argv;
  if (SDL_Init(SDL_INIT_VIDEO) != 0) {
    fprintf(stderr, "sdl_window: %s\n", SDL_GetError());
    return 1;
  }
  SDL_Window* const window =
      SDL_CreateWindow("SDL2", SDL_WINDOWPOS_UNDEFINED, SDL_WINDOWPOS_UNDEFINED, 372, 227, 0);
  SDL_Surface* const surface = window ? SDL_GetWindowSurface(window) : NULL;
  if (!surface) {
    fprintf(stderr, "sdl_window: %s\n", SDL_GetError());
    return 1;
  }
  SDL_FillRect(surface, NULL, SDL_MapRGB(surface->format, 0xF0, 0xF0, 0xF0));
  SDL_UpdateWindowSurface(window);
  SDL_Event e;
  while (SDL_WaitEvent(&e))
    if (e.type == SDL_QUIT) break;
  SDL_DestroyWindow(window);
  SDL_Quit();
  return 0;
}
