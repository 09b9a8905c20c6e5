// tween
