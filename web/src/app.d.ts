// Types of the shell's bridge object, which the application injects into its main view.
declare global {
  interface Window {
    __stagekeeper?: import('$lib/shell').Bridge;
  }
}

export {};
